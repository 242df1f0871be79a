; labels keep their colon, statement separators are spaced
Start:
Again: x = 1
Done :
MyMacro : x = 1
Loop: x + 1 : If x < 10 : Goto Loop : EndIf
Nested::Call()
x = 1 : y = 2
Quit: ; the end
