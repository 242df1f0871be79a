DeclareModule Shapes
    Declare Area(w, h)
EndDeclareModule
Module Shapes
    Procedure Area(w, h)
        ProcedureReturn w*h
    EndProcedure
EndModule
Debug Shapes::Area(2, 3)
