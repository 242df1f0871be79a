  x = aéOr
  y = (béAnd
  c)
  If aé Or
     d
  EndIf
