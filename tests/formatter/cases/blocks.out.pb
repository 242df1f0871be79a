Procedure Main()
    If a
        x = 1
    ElseIf b
        x = 2
    Else
        x = 3
    EndIf
    Select x
        Case 1
            y = 1
        Case 2, 3
            y = 2
        Default
            y = 0
    EndSelect
    For i = 0 To 10
        ForEach List()
            While a
                Repeat
                    a - 1
                Until a < 0
            Wend
        Next
    Next i
    Repeat
        Delay(1)
    ForEver
    If a = 1 : x = 2 : EndIf
    if lower
        z = 1
    ENDIF
EndProcedure

Macro Twice(x)
    (x) * 2
EndMacro
Structure Point
    x.i
    StructureUnion
        a.l
        b.w
    EndStructureUnion
EndStructure
Interface Drawable
    Draw()
EndInterface
Enumeration
    #First
EndEnumeration
DataSection
    Label:
    Data.i 1, 2, 3
EndDataSection
Import "lib.lib"
    Func(a) As "_Func@4"
EndImport
With point
    \x = 1
EndWith
CompilerIf #PB_Compiler_OS = #PB_OS_Linux
    CompilerSelect #PB_Compiler_Processor
        CompilerCase #PB_Processor_x64
            x = 64
        CompilerDefault
            x = 32
    CompilerEndSelect
CompilerElse
    x = 0
CompilerEndIf
*node\Next = 0
Debug "EndIf" ; EndIf
x = 1 : EndIf
