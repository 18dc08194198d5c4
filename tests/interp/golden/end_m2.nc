(M2 ends the main program; nothing after it runs)
%
G54 G0 X1
M2
G0 X2
