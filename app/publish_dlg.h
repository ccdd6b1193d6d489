#pragma once

struct PublishSettings;
class QWidget;

// The Publish dialog on settings: broker address and topic prefix, the broker's user and
// password, the InfluxDB address and token, the readings' tags and Home Assistant's discovery.
// True with the fields taken at OK.
bool RunPublishDialog(QWidget* parent, PublishSettings& settings);
