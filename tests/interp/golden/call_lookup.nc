(CALL looks in the macro folder first, then beside the program; a file alone runs from its "$mode" label)
(macro sub.txt)
|A
|G0 X1
|M99
|B
|G0 X2
|M99
(beside sub.txt)
|A
|G0 X99
|M99
(beside other.txt)
|%
|G0 X98
|M99
|Simulation
|G0 X3
|M99
%
CALL "A@sub.txt"
CALL "B@SUB.TXT"
CALL (a comment) "other.txt"
M30
