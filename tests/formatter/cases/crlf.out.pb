Procedure Foo(a, b)
    If a : b = 1
    EndIf
EndProcedure
