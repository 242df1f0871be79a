	Procedure Foo()
		If a
			x = 1
		EndIf
		c = Bar(1,
		        2)
	EndProcedure
