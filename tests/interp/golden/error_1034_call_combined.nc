(CALL with a G word)
%
CALL "A@sub.txt" G0
M30
