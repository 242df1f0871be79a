x = obj.EndIf(1)
y = obj.Step(2)
If a
  z = p.Debug(3)
EndIf
