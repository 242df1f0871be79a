                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                            ; kavrel-format off
If a ,b
  x  =  1
; kavrel-format on
If a ,b
EndIf
