    x = 1
    If a
        y = 2
    EndIf
