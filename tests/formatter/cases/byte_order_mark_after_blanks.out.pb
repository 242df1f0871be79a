Foo(a,
    b)
x = 1
