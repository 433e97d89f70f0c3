import QtQuick

// A sound wave of five bars. While animating, a highlight runs across the bars, one after
// another, a few times a second: enough to read as motion, cheap to draw.
Item {
    id: wave
    property bool animating: false
    property color color: "white"
    property int lit: 0
    readonly property var heights: [0.35, 0.7, 1.0, 0.6, 0.3]

    implicitWidth: 17
    implicitHeight: 14

    Row {
        anchors.centerIn: parent
        spacing: 2
        Repeater {
            model: wave.heights
            Rectangle {
                required property real modelData
                required property int index
                anchors.verticalCenter: parent.verticalCenter
                width: 1.8
                height: wave.implicitHeight * modelData
                radius: width / 2
                color: wave.color
                opacity: !wave.animating || index === wave.lit ? 1 : 0.4
            }
        }
    }
    Timer {
        interval: 140
        repeat: true
        running: wave.animating && wave.visible
        onTriggered: wave.lit = (wave.lit + 1) % wave.heights.length
    }
}
