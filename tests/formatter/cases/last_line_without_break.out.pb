If a
    x = 1
    
    
    
EndIf
Debug "trailing ,blanks"