; shapes.pb -- interfaces, pointers and a little geometry

EnableExplicit

Interface Shape
  Area.d()
    Describe.s()  
  Free()
EndInterface

Structure ShapeData
  *vtable
  kind.s
  StructureUnion
    radius.d
    side.d
  EndStructureUnion
EndStructure

Procedure.d CircleArea(*this.ShapeData) 	
  ProcedureReturn #PI * *this\radius * *this\radius
EndProcedure
Procedure.d SquareArea(*this.ShapeData)
ProcedureReturn *this\side * *this\side
EndProcedure
Procedure.s Describe(*this.ShapeData)
  Protected a.d = CallFunctionFast(PeekI(*this\vtable), *this)
  ProcedureReturn *this\kind+" with area "+StrD(a , 3)
EndProcedure
Procedure FreeShape(*this.ShapeData)
  FreeMemory(*this)
EndProcedure
  
DataSection
  CircleTable:
    Data.i @CircleArea(), @Describe(), @FreeShape()
  SquareTable:
  Data.i @SquareArea(),@Describe(),@FreeShape()
EndDataSection

Procedure.i NewShape(kind.s,size.d)
  Protected *s.ShapeData = AllocateMemory(SizeOf(ShapeData))
  If *s=0 : ProcedureReturn 0 : EndIf
  InitializeStructure(*s,ShapeData)
	*s\kind=kind
	Select kind
		Case "circle"
			*s\vtable=?CircleTable : *s\radius=size
		Case "square"
      *s\vtable=?SquareTable : *s\side=size
    Default
      FreeMemory(*s)
      ProcedureReturn 0
  EndSelect
  ProcedureReturn *s
EndProcedure

Define.Shape circle = NewShape("circle", 1.5),
square = NewShape("square",2)
Define total.d, i 	

If circle And square
  Debug circle\Describe()
  Debug square\Describe()
  total = circle\Area()+square\Area()
  For i=1 To 3
    If total > 10 And i % 2 = 1 Or
    i = 3
      Debug "round " + Str(i) + ": big, " + StrD(total,1)
    Else
      Debug "round "+Str(i)+": small; "+StrD(total,1)
    EndIf
  Next
  circle\Free() : square\Free()
EndIf

Import "user32.lib"
  MessageBeep_(type.l) As "MessageBeep"
EndImport

Define key.c = 'q'
While key <> 'q' Or #False
  key='q'
Wend
