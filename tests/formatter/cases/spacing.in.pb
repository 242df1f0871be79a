; spacing around commas, colons, parentheses and the word operators
Foo ( a ,b )
Bar(  x,y ,  z  )
x:y
a = 1:b = 2
Case 1,2 ,3
If(a)And(b)
If (a) Or (b)
c = a  And  b
c = a and b
Define.i x As y
If Not(x)
If Not   x
While (a)
ProcedureReturn (x)
x = (a)
a = b - (c)
a = (b + c) * d
obj . field = 1 . 5
x . y . z
Procedure.s Foo(a.s)
x = a  +  b
x = a		+	b
Foo(x) ;  comment, kept as it is ( a ,b )
a = b ( x )  ; two blanks before the comment stay
Order = 1 : MyOr = 2
ElseIf(x)
x = A::B
