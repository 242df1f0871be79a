Procedure Total(List values.i())
  Protected sum = 0
  ForEach values()
    If values() > 0
      sum + values()
    Else
      Debug "skipped"
    EndIf
  Next
  ProcedureReturn sum
EndProcedure
