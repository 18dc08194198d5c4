(M2 inside a sub-program ends the whole program with stop state 2)
%
M98 P200
G0 X9
M30
O200
G0 X1
M2
