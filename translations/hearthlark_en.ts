<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<!-- The English string table: one message per key, looked up by id (qtTrId / qsTrId). -->
<context>
    <name></name>
    <message id="hours">
        <source>hours</source>
        <translation>hours</translation>
    </message>
    <message id="minutes">
        <source>minutes</source>
        <translation>minutes</translation>
    </message>
    <message id="seconds">
        <source>seconds</source>
        <translation>seconds</translation>
    </message>
    <message id="hours.letter">
        <source>h</source>
        <translation>h</translation>
    </message>
    <message id="minutes.letter">
        <source>m</source>
        <translation>m</translation>
    </message>
    <message id="seconds.letter">
        <source>s</source>
        <translation>s</translation>
    </message>
    <message id="minutes.short">
        <source>min</source>
        <translation>min</translation>
    </message>
    <message id="seconds.short">
        <source>sec</source>
        <translation>sec</translation>
    </message>
    <message id="time.left">
        <source>left</source>
        <translation>left</translation>
    </message>
</context>
</TS>
