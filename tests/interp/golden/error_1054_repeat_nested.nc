(A REPEAT inside an open loop)
%
REPEAT=2
REPEAT=2
NEXT
NEXT
M30
