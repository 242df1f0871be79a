Procedure.s Name(id)
    If id = 0 : ProcedureReturn "" : EndIf
    Select id
        Case 1 : s$ = "one" : If s$ = "" : s$ = "?" : EndIf
        Case 2
            s$ = ~"two \"quoted\"" : If Len(s$) > 3
                s$ = Left(s$, 3)
            EndIf
        Default
            c = 'x' : While c < 'z'
                c + 1
            Wend
    EndSelect
    Debug "EndIf" + ~"\"EndSelect" + 'If' ; EndProcedure
    x$ = "If ; not a comment" : If x$ <> ""
        Debug x$
    EndIf
    ProcedureReturn s$
EndProcedure
Debug Name(1, ::Bar)
