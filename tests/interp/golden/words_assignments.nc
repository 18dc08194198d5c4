(Assignments and formulas: #1500 changes nothing but is still sent, P3= sets #59, P= the P register, G1.5 is G1, X takes a formula)
%
G54
#1500=3
#1=2 P3=7.5
P=4
G1.5 X=#1*3 Y=P3 F=100*6
M30
