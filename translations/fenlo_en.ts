<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<!-- English lives in the code; this catalogue holds only the plural forms. -->
<context>
    <name>ClipboardView</name>
    <message numerus="yes">
        <source>Last %n copied texts</source>
        <translation>
            <numerusform>Last copied text</numerusform>
            <numerusform>Last %n copied texts</numerusform>
        </translation>
    </message>
</context>
</TS>
