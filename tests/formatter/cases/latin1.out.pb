; Latin-1: café, naïve
Procedure.s Café(a, b)
    ProcedureReturn "été, § 1"
EndProcedure
