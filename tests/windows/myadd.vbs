' MyAdd from a VBScript client, by ProgID. Prints each result, then the
' error number of an overflowing sum.
Set adder = CreateObject("Velmadd.Class1")
WScript.Echo adder.MyAdd(2, 3)
WScript.Echo adder.MyAdd(-7, 7)
WScript.Echo adder.MyAdd(2147483647, -2147483648)
On Error Resume Next
result = adder.MyAdd(2147483647, 1)
WScript.Echo Err.Number
