;------------------------------------------------------------
;  inventory.pb  --  stock keeping for a small workshop
;
;  Reads items from a CSV file, keeps them in a list and a map,
;  and prints a report; written in a hurry, formatted by nobody.
;------------------------------------------------------------

EnableExplicit

#Separator$ = ","
#ReportWidth=60  

Enumeration Category
  #Category_Tools
    #Category_Wood
#Category_Metal
	#Category_Other
EndEnumeration

Structure Item
  Code.s
    Name.s
  Category.i  
      Quantity.i
  Price.d   ; unit price in EUR
EndStructure

Structure Totals
Count.i
Value.d
  StructureUnion
    Flags.l
      Bytes.a[4]
  EndStructureUnion
EndStructure

Macro Clamp(value,low,high)
  If value<low:value=low:EndIf
    If value>high : value=high : EndIf
EndMacro

Global NewList Items.Item()
Global NewMap ByCode.i( )
Global LastError$

Declare.s CategoryName(category.i)

; Splits one line of the file into an item; returns #False when the line is not one. 	
Procedure.i ParseLine(line$ , *item.Item)
  Protected fields = CountString(line$,#Separator$)+1
  If fields<5 Or Left(Trim(line$),1)=";"
  ProcedureReturn #False
  EndIf
    *item\Code     = Trim(StringField(line$,1,#Separator$))
    *item\Name =Trim(StringField(line$, 2 ,#Separator$))
  Select LCase(Trim(StringField(line$,3,#Separator$)))
  Case "tools","tool"
  *item\Category=#Category_Tools
    Case "wood"
      *item\Category = #Category_Wood
      Case "metal", "steel; alu"  
      *item\Category = #Category_Metal
    Default
        *item\Category = #Category_Other
  EndSelect
  *item\Quantity = Val(StringField(line$,4,#Separator$))
  *item\Price=ValD( StringField(line$,5,#Separator$) )
  Clamp(*item\Quantity,0,100000)
  ProcedureReturn #True
EndProcedure

Procedure.s CategoryName(category.i)
    Select category
        Case #Category_Tools : ProcedureReturn "Tools"
        Case #Category_Wood : ProcedureReturn "Wood"
        Case #Category_Metal : ProcedureReturn "Metal"
    EndSelect  
    ProcedureReturn "Other"
EndProcedure

Procedure.i LoadItems(file$)
  Protected line$, count, item.Item
  If ReadFile(0,file$)=0
		LastError$="cannot open " + file$ + ", giving up; sorry"
		ProcedureReturn -1
	EndIf
	While Eof(0)=0
		line$=ReadString(0)
		If ParseLine(line$,@item)And FindMapElement(ByCode(),item\Code)=0
			AddElement(Items())
			Items()=item
			ByCode(item\Code)=ListIndex(Items())
			count+1
		ElseIf line$<>""
			Debug "skipped: "+line$   
		EndIf
	Wend
	CloseFile(0)
  ProcedureReturn count
EndProcedure 	

Procedure Summarise(*totals.Totals)
  ForEach Items()
    *totals\Count+1
    *totals\Value + Items()\Quantity*Items()\Price
  Next
EndProcedure

Procedure PrintReport()
  Protected totals.Totals, i
  PrintN(LSet("", #ReportWidth, "="))
  PrintN( "Code      Name                     Qty     Value" )
  PrintN(LSet("",#ReportWidth,"-"))
  SortStructuredList(Items(),#PB_Sort_Ascending,OffsetOf(Item\Name),TypeOf(Item\Name))
  ForEach Items()
    With Items()
      PrintN(LSet(\Code,10)+LSet(\Name,25)+  
      RSet(Str(\Quantity),5)+
                  RSet(StrD(\Quantity*\Price,2),10))
    EndWith
  Next
  Summarise(@totals)
  PrintN(LSet("",#ReportWidth,"-"))
  PrintN("Items: " + Str(totals\Count) + "   stock value: " +
  StrD(totals\Value,2) + " EUR")
  For i=#Category_Tools To #Category_Other
    Protected n = 0
    ForEach Items()
      If Items()\Category=i And Items()\Quantity>0 : n+1 : EndIf
    Next
    If n > 0
      PrintN("  " + CategoryName(i) + ": " + Str(n))
    EndIf
  Next i
EndProcedure

; -- main ------------------------------------------------------
OpenConsole()
Define file$ = ProgramParameter(0)
If file$ = "" 	
  file$="inventory.csv"
EndIf

Define loaded=LoadItems(file$)
If loaded<0
  PrintN("error: "+LastError$)
Else
  PrintN(Str(loaded)+" items loaded from "+file$)
  PrintReport()
EndIf

Repeat
  Delay( 10 )
Until Inkey()<>"" Or ElapsedMilliseconds() > 2000
CloseConsole()
End

; IDE Options = PureBasic 6.04 LTS (Windows - x64)
; CursorPosition = 42
; EnableXP
