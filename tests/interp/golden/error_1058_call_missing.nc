(A CALL of a file that is nowhere)
%
CALL "A@missing.txt"
M30
