(A variable without =)
%
G54 G0 X1
#5
M30
