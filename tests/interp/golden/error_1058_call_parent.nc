(A CALL name that leaves the folders is refused)
%
CALL "A@../config/ToolTable.txt"
M30
