Procedure.i Sum(*p, n)
Protected r.i
If n > 0
!  MOV rcx, [p.v_n]
!  XOR rax , rax
!@@:
!  ADD rax, rcx
!  LOOP @b
!  JZ .EndIf
!  MOV [p.v_r], rax
EndIf
CompilerIf #PB_Compiler_Backend = #PB_Backend_C
! #define SQ (x) ((x) * (x))
! switch (v_n) { case 1: while (v_r) break; }
! v_r = f(v_r,
!       v_n);
CompilerEndIf
ProcedureReturn r
EndProcedure
