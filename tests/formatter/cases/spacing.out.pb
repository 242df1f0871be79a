; spacing around commas, colons, parentheses and the word operators
Foo(a, b)
Bar(x, y, z)
x: y
a = 1 : b = 2
Select x
    Case 1, 2, 3
EndSelect
If (a) And (b) : EndIf
If (a) Or (b) : EndIf
c = a And b
c = a and b
Define.i x As y
If Not (x)
ElseIf(x)
EndIf
If Not x : EndIf
While (a) : Wend
ProcedureReturn (x)
x = (a)
a = b - (c)
a = (b + c) * d
obj.field = 1.5
x.y . z
a.b . c
Procedure.s Foo(a.s) : EndProcedure
x = a + b
x = a +	b
Foo(x) ;  comment, kept as it is ( a ,b )
a = b(x)  ; two blanks before the comment stay
Order = 1 : MyOr = 2
x = A::B
