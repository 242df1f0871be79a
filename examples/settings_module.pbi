; settings_module.pbi - key=value settings with sections, as a module
;
; ***********************************
; * Usage:                          *
; *   Settings::Load("app.ini")     *
; *   x = Settings::Get("w", "640") *
; ***********************************

DeclareModule Settings
  Declare.i Load(file$)
  Declare.s Get(key$,default$="")
  Declare Set(key$ , value$) 	
  Declare.i Save(file$)
EndDeclareModule

Module Settings
  EnableExplicit

  #Comment=";"
  #Assign = '='

  Global NewMap Values.s()
  Global Section$

  CompilerIf #PB_Compiler_OS=#PB_OS_Windows
  #NewLine$ = #CRLF$
  CompilerElse
    #NewLine$ = #LF$
  CompilerEndIf

	Procedure.s KeyOf(name$)
			If Section$<>""
					ProcedureReturn LCase(Section$+"."+name$)
      EndIf
      ProcedureReturn LCase(name$)
  EndProcedure

  Procedure.i Load(file$)
    Protected line$, at, count
    If Not ReadFile(0,file$) 	
      ProcedureReturn 0
    EndIf
    Section$=""
    Repeat
      line$ = Trim(ReadString(0, #PB_UTF8))
      If line$="" Or Left(line$,1)=#Comment Or
         Left(line$,1)="#"
        Continue
      EndIf
      If Left(line$,1)="[" And Right(line$,1)="]"
        Section$=Mid(line$,2,Len(line$)-2)
      Else
        at=FindString(line$,Chr(#Assign))
        If at>1
          Values(KeyOf(Trim(Left(line$,at-1))))=Trim(Mid(line$,at+1))
          count + 1
        EndIf
      EndIf
    Until Eof(0)
    CloseFile(0)
    ProcedureReturn count
  EndProcedure

  Procedure.s Get(key$,default$="")
    If FindMapElement(Values(),LCase(key$))
      ProcedureReturn Values()
    EndIf
    ProcedureReturn default$
  EndProcedure

  Procedure Set(key$,value$)  
    Values(LCase(key$)) = value$
  EndProcedure

  Procedure.i Save(file$)
    Protected written
    If CreateFile(1, file$,#PB_UTF8)=0 : ProcedureReturn #False : EndIf
    WriteString(1, "; written by settings_module, do not edit; really" + #NewLine$)
    ForEach Values()
      WriteString(1,MapKey(Values())+" = "+Values()+#NewLine$)
      written+1
    Next
    CloseFile(1)
    ProcedureReturn Bool(written>0 Or MapSize(Values())=0)
  EndProcedure
EndModule

CompilerIf #PB_Compiler_IsMainFile
  Settings::Set("window.width","640")
  Settings::Set("window.title", "Editor, v2; beta")
  Debug Settings::Get("window.width")
  Debug Settings::Get("missing" , "default value")
CompilerEndIf
