(Inputs cannot be assigned)
%
G54 G0 X1
#I5=1
M30
