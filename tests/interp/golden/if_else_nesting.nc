(IF with ELSE: only the branch that holds runs; blocks nested in a skipped part are passed over whole)
%
#1=0
IF #1>0 THEN
G0 X1
IF #1<0 THEN
G0 X2
ELSE
G0 X3
ENDIF
ELSE
G0 X4
IF #1=0 THEN
G0 X5
ELSE
G0 X6
ENDIF
ENDIF
N10 IF #1=0 THEN
G0 X7
ENDIF
M30
