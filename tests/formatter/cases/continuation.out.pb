x = Foo(a, b,
        c, d)
y = Foo(a, b +
           c)
x = a +
    b
x = Foo(a) +
    b
If a = 1 And
   b = 2
EndIf
While a = 1 Or
      b = 2
Wend
If a = 1 Or (b = 2 And
             c = 3)
EndIf
Flags = #A |
        #B |
        #C
Dim a, b,
    c
x = "a(b" +
    c
x = 1 + ; not continued, a comment follows
y = 2
OpenWindow(0, 0, 0, 100, 100, "Title",
           #PB_Window_SystemMenu)
Procedure Foo()
    Call(a,
         b,
         c)
    z = 1
EndProcedure
