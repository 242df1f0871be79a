x$ = "a ,b" ; p ,q
y$ = "one; two, three" + "four ,five"
c = '"' + ';'
Debug "unclosed ,string ; (x)
PrintN("x")
s$ = "a"+"b"
If x = "If" : y = 1
    z = 2
    ; -------- a separator is left as it is
    ;====
    ;  indented comment
    ; a comment block
    ; that continues
    Debug #DQUOTE$ + "a,b" + #DQUOTE$
    x$ = "ends with a quote ,"
