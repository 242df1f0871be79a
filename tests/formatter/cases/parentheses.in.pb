; blanks around parentheses: a name's "(" is tightened, an operator's or a keyword's keeps its blank
Procedure.i Average (a, b)
  y = (a + b) / 2
  If y = (a)
    ProcedureReturn (y)
  ElseIf (b > 0) Or (a < 0)
    ProcedureReturn Str( a ) + "x"
  elseif (b)
    Debug (y)
  EndIf
  While (a < b) And Not (b = 0)
    a = a + Foo (1, 2)
  Wend
  Repeat
    b - 1
  Until (b < 0)
  For i = 0 To (n)   Step (2)
    x = Len(s$)+1
    x=(a)
  Next
  Select (x)
    Case (1)
      z = a XOr (b)
  EndSelect
  Dim v (10)
  *p\Step (1)
  Foo(a) (b)
  x = Bar( a ) ,y
  x = Baz(a)   ; the blanks before a comment stay
EndProcedure
