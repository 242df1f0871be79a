Procedure Show(title$, text$, flags)
MessageRequester(~"Say \"hi\" now", text$,
flags)
r = Requester(~"a \" b", "c",
flags)
! call f(a,
!      b);
x = 1
EndProcedure
