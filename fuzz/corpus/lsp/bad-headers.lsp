Content-Type: x

{}Content-Length: ten

{}Content-Length 5

{}Content-Length: 4

{"jsonrpc":"2.0"}Content-Length: 0

Content-Length: 3
Content-Length: 4

{}{}Content-Length: 6

"ÿþ€"

Content-Length: 6

[1, 2]Content-Length: 44

{"jsonrpc": "2.0", "id": [1], "method": "x"}Content-Length: 99999999999

{