If a
    x = ";" +
        y = 2
    x = "a, b,
    y = 3
    z = ~"q\";" + Foo(1,
                      2)
    w = 'x' + "y;" ; a,
    k = 1
EndIf
