	Procedure Foo()
		If a
			x = 1
		EndIf
		cd = Bar(1,
				 2)
	EndProcedure
