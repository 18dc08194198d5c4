(A QUIET line executes nothing; its words still set their registers)
%
G0 X1
QUIET G1 X10 F500
G1 X2
M30
