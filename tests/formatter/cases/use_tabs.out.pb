Procedure Foo()
	If a
		Select b
			Case 1
				x = 1
		EndSelect
	EndIf
EndProcedure
