(A skipped loop without its NEXT)
%
REPEAT=0
G0 X1
M30
