(Radius compensation: a sync inside the section - selecting G54 again - reads back the position)
(the program reached, not the offset point the machine stands at; the incremental move then)
(goes on from the programmed corner)
%
G54 G17 G1 X0 Y-10 Z0 F600
G41 D10
G1 X0 Y0
X20
G54
G91 Y20
G90 X0
Y0
G40
G1 X0 Y-10
M30
