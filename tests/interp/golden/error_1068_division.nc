(Division by zero in a formula)
%
G54 G0 X1
G0 X=1/0
M30
