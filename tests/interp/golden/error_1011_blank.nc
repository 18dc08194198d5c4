(A blank between the letter and its number)
%
G54 G0 X1
G0 X 10
M30
