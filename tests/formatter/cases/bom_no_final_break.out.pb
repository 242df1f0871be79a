Procedure Foo(a, b)
    Debug "été"
EndProcedure