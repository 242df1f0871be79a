Procedure Init()
  ; kavrel-format off: the table is aligned by hand
  DataSection
    Colours:
    Data.l  $FF0000 ,  $00FF00   ; red, green
    Data.l  $0000FF ,  $FFFFFF   ; blue, white
  EndDataSection
  ; kavrel-format on
  x = Foo(1)
  EnableASM
  MOV   eax , 1   
  DisableASM
  y = Bar(2)
  ;   KAVREL-FORMAT   OFF
z  =  ( 3 )
EndProcedure
