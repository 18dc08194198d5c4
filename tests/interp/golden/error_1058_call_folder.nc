(A CALL name with a folder part is refused)
(beside sub/x.txt)
|%
|G0 X1
%
CALL "sub/x.txt"
M30
