(PRINT reaches the operator's list in a run; the decimals stay for later lines; CLS empties the list)
(setup ExecLevel=1)
%
#1=2.5
PRINT "gone"
CLS
PRINT "x=";#1
PRINT %1;"y=";#1*2
PRINT "z=";#1
M30
