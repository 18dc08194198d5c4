(A feed move while the F register is 0)
%
G54
G1 X10
M30
